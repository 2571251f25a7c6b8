# Writes LinkStamp.h with the build's UTC time (string(TIMESTAMP) honours SOURCE_DATE_EPOCH).
# Run at every build; the header only changes when the day does, so rebuilds stay incremental.
string(TIMESTAMP now "%s" UTC)
math(EXPR MAPTAGS_BUILD_TIME "${now} - ${now} % 86400")
configure_file(${IN} ${OUT}.tmp @ONLY)
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
