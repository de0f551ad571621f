# Fails when docs/USER.md shows a picture that the screenshots tool does not make
# (a renamed or dropped scene would leave the guide pointing at a stale file).
#   cmake -DGUIDE=<docs/USER.md> -DSHOTS=<png dir of the screenshots test> -P check_user_guide.cmake
file(READ "${GUIDE}" text)
string(REGEX MATCHALL "pictures/[A-Za-z0-9_]+\\.png" pictures "${text}")
if(NOT pictures)
  message(FATAL_ERROR "${GUIDE} shows no pictures")
endif()
set(missing "")
foreach(p ${pictures})
  string(REPLACE "pictures/" "" name "${p}")
  if(NOT EXISTS "${SHOTS}/${name}")
    list(APPEND missing "${name}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "docs/USER.md shows pictures the screenshots tool does not make: ${missing}")
endif()
