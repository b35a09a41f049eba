# Assembles every DIR/NAME.s with the m68k cross binutils into a header
# asm/NAME.h holding `asm_NAME[]` and `asm_NAME_size`, and gathers the headers
# in the interface library TARGET.
#
# A source may name its load address with a line "| base 0x1234"; it is
# linked there (default 0) so that absolute references come out right.
# Includes (*.i) are found by name in DIR and in tests/asm, whose shared
# ones every DIR may use.
find_program(M68K_AS m68k-linux-gnu-as REQUIRED)
find_program(M68K_LD m68k-linux-gnu-ld REQUIRED)
find_program(M68K_OBJCOPY m68k-linux-gnu-objcopy REQUIRED)

function(osk_m68k_fixtures target dir)
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.s)
  set(include_dir ${PROJECT_SOURCE_DIR}/tests/asm)
  file(GLOB includes CONFIGURE_DEPENDS ${dir}/*.i ${include_dir}/*.i)
  list(REMOVE_DUPLICATES includes)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/asm_include/asm)
  file(MAKE_DIRECTORY ${out_dir})
  set(headers)
  foreach(src ${sources})
    get_filename_component(name ${src} NAME_WE)
    file(STRINGS ${src} base_line REGEX "^\\| base 0x[0-9a-fA-F]+")
    set(base 0)
    if(base_line)
      string(REGEX REPLACE "^\\| base (0x[0-9a-fA-F]+).*" "\\1" base "${base_line}")
    endif()
    set(obj ${out_dir}/${name}.o)
    set(elf ${out_dir}/${name}.elf)
    set(bin ${out_dir}/${name}.bin)
    set(hdr ${out_dir}/${name}.h)
    add_custom_command(
      OUTPUT ${hdr}
      COMMAND ${M68K_AS} -m68000 -I ${dir} -I ${include_dir} -o ${obj} ${src}
      COMMAND ${M68K_LD} -Ttext=${base} -e 0 -o ${elf} ${obj}
      COMMAND ${M68K_OBJCOPY} -O binary ${elf} ${bin}
      COMMAND osk_embed array asm_${name} ${hdr} ${bin}
      DEPENDS ${src} ${includes} osk_embed
      COMMENT "Assembling 68000 fixture ${name}"
      VERBATIM)
    list(APPEND headers ${hdr})
  endforeach()
  add_custom_target(${target}_gen DEPENDS ${headers})
  add_library(${target} INTERFACE)
  add_dependencies(${target} ${target}_gen)
  target_include_directories(${target} INTERFACE ${CMAKE_CURRENT_BINARY_DIR}/asm_include)
endfunction()
