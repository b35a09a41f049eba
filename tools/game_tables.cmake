# Generates a game's two tables into TARGET at build time:
#   game_dumps (game_dumps.h, game_dumps.cpp) from the known-dump file DUMPS,
#     with the identifier lists EXPECT (pairs of name and most values) and the
#     hook anchors ANCHORS (HACK/NAME);
#   game_menu (game_menu.cpp), the SdlAsset table sdl_menu_game of the files
#     MENU, in that order (no files: a table of only the end row).
# game_dumps.h is on TARGET's private include path.
function(osk_game_tables target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DUMPS" "MENU;EXPECT;ANCHORS")
  set(out ${CMAKE_CURRENT_BINARY_DIR}/generated)
  file(MAKE_DIRECTORY ${out})
  set(dump_args)
  list(LENGTH arg_EXPECT expect_length)
  math(EXPR odd "${expect_length} % 2")
  if(odd)
    message(FATAL_ERROR "osk_game_tables(${target}): EXPECT takes pairs of name and most values")
  endif()
  if(expect_length GREATER 0)
    math(EXPR last "${expect_length} - 1")
    foreach(i RANGE 0 ${last} 2)
      math(EXPR j "${i} + 1")
      list(GET arg_EXPECT ${i} name)
      list(GET arg_EXPECT ${j} max)
      list(APPEND dump_args --expect ${name} ${max})
    endforeach()
  endif()
  foreach(anchor ${arg_ANCHORS})
    list(APPEND dump_args --anchor ${anchor})
  endforeach()
  add_custom_command(
    OUTPUT ${out}/game_dumps.h ${out}/game_dumps.cpp
    COMMAND osk_embed dumps ${out}/game_dumps.h ${out}/game_dumps.cpp ${arg_DUMPS} ${dump_args}
    DEPENDS ${arg_DUMPS} osk_embed
    COMMENT "Reading known dumps ${arg_DUMPS}"
    VERBATIM)
  add_custom_command(
    OUTPUT ${out}/game_menu.cpp
    COMMAND osk_embed assets sdl_menu_game ${out}/game_menu.cpp ${arg_MENU}
    DEPENDS ${arg_MENU} osk_embed
    COMMENT "Embedding the menu files of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out}/game_dumps.h ${out}/game_dumps.cpp ${out}/game_menu.cpp)
  target_include_directories(${target} PRIVATE ${out})
endfunction()
