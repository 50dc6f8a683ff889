# Installs the build tree BUILD into PREFIX (emptied first) and checks the installed layout:
# the programs, the SANE bridge where the program looks for it, the desktop entry and the tool
# its Exec names, the icons, and every picture the help pages show.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status})")
endif()

set(expected
  bin/numerak bin/numerak-open bin/numerak-convert bin/numerak-scan
  lib/numerak/libnumerak-sane-dsm.so
  share/applications/numerak.desktop
  share/icons/hicolor/scalable/apps/numerak.svg share/icons/hicolor/48x48/apps/numerak.png
  bin/Numerak_fr.html bin/Numerak_en.html)
foreach(page Numerak_fr.html Numerak_en.html)
  if(EXISTS ${PREFIX}/bin/${page})
    file(READ ${PREFIX}/bin/${page} text)
    string(REGEX MATCHALL "src=\"[^\":]+\"" sources "${text}")
    foreach(source ${sources})
      string(REGEX REPLACE "src=\"([^\"]+)\"" "\\1" picture "${source}")
      list(APPEND expected bin/${picture})
    endforeach()
  endif()
endforeach()

file(STRINGS ${PREFIX}/share/applications/numerak.desktop exec REGEX "^Exec=")
string(REGEX REPLACE "^Exec=([^ ]+).*" "\\1" tool "${exec}")
list(APPEND expected bin/${tool})

list(REMOVE_DUPLICATES expected)
set(missing)
foreach(file ${expected})
  if(NOT EXISTS ${PREFIX}/${file})
    list(APPEND missing ${file})
  endif()
endforeach()
if(missing)
  list(JOIN missing ", " missing)
  message(FATAL_ERROR "not installed: ${missing}")
endif()
