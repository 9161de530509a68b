# Turns a text file into a C++ header holding it as a raw string literal.
# cmake -DIN=file -DOUT=header -DNAME=identifier -P embed_text.cmake
file(READ "${IN}" content)
file(WRITE "${OUT}.tmp" "// Generated from ${IN}\n#pragma once\n#include <string_view>\ninline constexpr std::string_view ${NAME} = R\"KITHRA_TEXT(${content})KITHRA_TEXT\";\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
