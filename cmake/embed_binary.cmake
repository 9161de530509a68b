# kithra_embed_binary(<asm file> <symbol> <input file>): an assembler source that puts the file's
# bytes into the executable as <symbol> .. <symbol>_end, so no giant C++ array is ever compiled.
function(kithra_embed_binary asm_file symbol input)
  file(WRITE "${asm_file}.tmp"
"  .section .rodata
  .global ${symbol}
  .global ${symbol}_end
  .balign 16
${symbol}:
  .incbin \"${input}\"
${symbol}_end:
  .byte 0
  .section .note.GNU-stack,\"\",@progbits
")
  file(COPY_FILE "${asm_file}.tmp" "${asm_file}" ONLY_IF_DIFFERENT)
  file(REMOVE "${asm_file}.tmp")
  set_source_files_properties("${asm_file}" PROPERTIES OBJECT_DEPENDS "${input}")
endfunction()
