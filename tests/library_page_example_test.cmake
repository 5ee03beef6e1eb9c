# docs/library.md quotes docs/example.c whole, and the tests build that file: the example a
# reader copies is one that compiles and runs.
file(READ ${SOURCE_DIR}/docs/library.md page)
file(READ ${SOURCE_DIR}/docs/example.c example)
string(FIND "${page}" "```c\n${example}```" at)
if(at EQUAL -1)
  message(FATAL_ERROR "docs/library.md does not quote docs/example.c as it stands")
endif()
