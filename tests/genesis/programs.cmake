# 68000 test programs, assembled at build time into raw cartridge images under
# ${CMAKE_BINARY_DIR}/tests/programs/, or a folder of the target's own (talo_m68k_programs_into).
talo_require_program(TALO_M68K_AS m68k-linux-gnu-as binutils-m68k-linux-gnu)
talo_require_program(TALO_M68K_LD m68k-linux-gnu-ld binutils-m68k-linux-gnu)
set(TALO_PROGRAM_DIR ${CMAKE_BINARY_DIR}/tests/programs)
function(talo_m68k_programs_into target folder)
  set(outputs)
  foreach(src ${ARGN})
    get_filename_component(name ${src} NAME_WE)
    set(obj ${folder}/${name}.o)
    set(bin ${folder}/${name}.bin)
    add_custom_command(OUTPUT ${bin}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${TALO_M68K_AS} -m68000 -o ${obj} ${CMAKE_CURRENT_SOURCE_DIR}/${src}
      COMMAND ${TALO_M68K_LD} -Ttext=0 --entry=0 --oformat=binary -o ${bin} ${obj}
      DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${src} VERBATIM)
    list(APPEND outputs ${bin})
  endforeach()
  add_custom_target(${target}_programs DEPENDS ${outputs})
  add_dependencies(${target} ${target}_programs)
endfunction()
function(talo_m68k_programs target)
  talo_m68k_programs_into(${target} ${TALO_PROGRAM_DIR} ${ARGN})
endfunction()
