# Sourced by the scripts: parallelism sized to the machine's cores and free memory.
jobs=$(nproc)
avail_gb=$(( $(awk '/MemAvailable/ {print $2}' /proc/meminfo) / 1024 / 1024 ))
compile_jobs=$avail_gb
[ "$compile_jobs" -gt "$jobs" ] && compile_jobs=$jobs
[ "$compile_jobs" -ge 1 ] || compile_jobs=1
link_jobs=$(( avail_gb / 3 ))
[ "$link_jobs" -ge 1 ] || link_jobs=1
pool_args=(-DHARBEL_COMPILE_JOBS="$compile_jobs" -DHARBEL_LINK_JOBS="$link_jobs")
