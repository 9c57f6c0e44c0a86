# Run at every build (cmake -P): the version every program prints, from `git describe` of the
# source tree, or the project version when the sources are not a git work tree of their own (a
# tarball). Writes OUTPUT_DIR/VERSION (the text) and OUTPUT_DIR/ProgramVersion.cpp, each only when
# its content changes, so that an unchanged version rebuilds nothing.
#   -DSOURCE_DIR=... -DOUTPUT_DIR=... -DFALLBACK=<project version> [-DGIT=<git executable>]
set(version "${FALLBACK}")
if(GIT)
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-parse --show-toplevel
    OUTPUT_VARIABLE top RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(status EQUAL 0)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${SOURCE_DIR}" source)
  endif()
  # Only the project's own repository counts, not one that merely contains an unpacked tarball.
  if(status EQUAL 0 AND top STREQUAL source)
    execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" describe --tags --match "v[0-9]*" --dirty
      OUTPUT_VARIABLE described RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(status EQUAL 0)
      string(REGEX REPLACE "^v" "" version "${described}")
    else()
      # No release tag yet: the project version and the commit, as describe would put them.
      execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" describe --always --abbrev=7 --dirty
        OUTPUT_VARIABLE described RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(status EQUAL 0 AND described MATCHES "^[0-9a-f]+(-dirty)?$")
        set(version "${FALLBACK}-g${described}")
      endif()
    endif()
  endif()
endif()

function(write_if_changed path text)
  if(EXISTS "${path}")
    file(READ "${path}" old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${text}")
endfunction()

write_if_changed("${OUTPUT_DIR}/VERSION" "${version}\n")
write_if_changed("${OUTPUT_DIR}/ProgramVersion.cpp"
  "// Written by cmake/ProgramVersion.cmake at build time.\n#include \"version/ProgramVersion.h\"\n\nnamespace vantrix {\n\nconst char* programVersion() { return \"${version}\"; }\n\n}  // namespace vantrix\n")
