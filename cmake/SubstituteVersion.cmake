# Copies a script into the build tree with the build's version in place of @VANTRIX_VERSION@.
#   -DINPUT=... -DOUTPUT=... -DVERSION_FILE=<build>/version/VERSION
file(READ "${VERSION_FILE}" version)
string(STRIP "${version}" version)
file(READ "${INPUT}" text)
string(REPLACE "@VANTRIX_VERSION@" "${version}" text "${text}")
file(WRITE "${OUTPUT}.new" "${text}")
file(CHMOD "${OUTPUT}.new" FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
  GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
