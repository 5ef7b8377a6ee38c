# Writes OUT, a C++ file that holds each file of FILES (a ;-list of NAME=PATH) as bytes:
#   extern const unsigned char NAME[]; extern const unsigned long NAME_size;
# so that a program carries its page and script in itself.
set(text "// Made by cmake/embed.cmake from the files named below; not to be edited.\n#include <cstddef>\n")
foreach(pair ${FILES})
  string(REPLACE "=" ";" fields "${pair}")
  list(GET fields 0 name)
  list(GET fields 1 path)
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" n)
  math(EXPR size "${n} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND text "// ${path}\nextern const unsigned char ${name}[] = {${bytes}0};\nextern const std::size_t ${name}_size = ${size};\n")
endforeach()
file(WRITE "${OUT}.tmp" "${text}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
