#pragma once
// Import of XML track archives of another program as a new session: audio tracks, their audio
// events as clips, one asset per audio file, the tempo and time-signature changes and the sample
// rate. Nothing is written to disk.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "project/format/project_document.h"
#include "project/format/project_file_error.h"

namespace tovel_ui {

inline constexpr std::size_t kXmlArchiveSniffBytes = 4096;
inline constexpr std::string_view kXmlArchiveMarker = "<tracklist";
inline constexpr std::string_view kNotAnXmlTrackArchive = "unrecognised XML: not a Cubase/Nuendo track archive";
inline constexpr std::string_view kXmlParseFailurePrefix = "Échec de l'analyse XML : ";
inline constexpr std::string_view kNoAudioTracksInArchive = "no audio tracks found in the XML track archive";
inline constexpr std::string_view kImportedSessionFallbackName = "Session importée";
// Descendant lookups give up after visiting this many elements (reference loops end here).
inline constexpr std::size_t kXmlDescendantVisitCap = 20000;
// The media index lists the media folder and its sub-folders down to this many levels.
inline constexpr int kXmlMediaIndexDepth = 3;
// The archive's volume of unity gain.
inline constexpr double kXmlUnityVolume = 0.2926828861236572;
inline constexpr float kXmlMaxClipGain = 4.0f;

// The file system as the import sees it.
class XmlMediaFiles {
 public:
  virtual ~XmlMediaFiles() = default;
  virtual bool exists(const std::filesystem::path& path) = 0;
  // The files under `folder` and its sub-folders down to `depth` levels below it, depth first.
  virtual std::vector<std::filesystem::path> list_files(const std::filesystem::path& folder, int depth) = 0;
};
// The real file system (entries of a folder listed in name order; failures read as nothing found).
XmlMediaFiles& disk_media_files();

// Succeeds when the first 4,096 bytes of the file (invalid UTF-8 repaired) contain "<tracklist".
ProjectResult<void> is_xml_track_archive(const std::filesystem::path& path);

// Reads and imports the archive at `path`; media are looked for beside it.
ProjectResult<ProjectDocument> import_xml_session(const std::filesystem::path& path);
// Imports archive bytes as if read from `path`, looking for media through `files`.
ProjectResult<ProjectDocument> import_xml_session_bytes(std::string_view bytes, const std::filesystem::path& path,
                                                        XmlMediaFiles& files);

}  // namespace tovel_ui
