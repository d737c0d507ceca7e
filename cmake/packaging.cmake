# What `cmake --install` puts where, and the packages CPack makes of it: a .deb of the Linux build
# and a .zip of the Windows build (scripts/package makes both).
#
# On Linux the installation follows the GNU directory names: the demo as the command
# `directx-demo`, render-frame as `directx-demo-render-frame`, their manual pages, a desktop entry
# and icons in the hicolor theme, so that the demo appears in the desktop's menu. On Windows the
# two programs and a readme lie side by side in one folder.

# The product's name, which the installed command, the Debian package, the desktop entry and the
# icon all carry: a bare `demo` on a user's path would clash with anything else of that name.
set(DEMO_PACKAGE_NAME directx-demo)

# The version and the maintainer are the Debian changelog's newest entry's.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog changelog_lines)
list(GET changelog_lines 0 changelog_head)
if(NOT changelog_head MATCHES "^${DEMO_PACKAGE_NAME} \\(([0-9][0-9A-Za-z.+~]*)\\) ")
  message(FATAL_ERROR "packaging/changelog: no version in its first line: ${changelog_head}")
endif()
set(DEMO_VERSION ${CMAKE_MATCH_1})
foreach(line IN LISTS changelog_lines)
  if(line MATCHES "^ -- (.+ <[^>]+>)  ")
    set(DEMO_MAINTAINER ${CMAKE_MATCH_1})
    break()
  endif()
endforeach()
if(NOT DEMO_MAINTAINER)
  message(FATAL_ERROR "packaging/changelog: no maintainer line in its first entry")
endif()

set(DEMO_ZIP_NAME ${DEMO_PACKAGE_NAME}-${DEMO_VERSION}-win32)
set(DEMO_ZIP_FILE_NAME ${DEMO_ZIP_NAME}.zip)
find_program(DEMO_DPKG dpkg)
if(DEMO_DPKG)
  execute_process(COMMAND ${DEMO_DPKG} --print-architecture
    OUTPUT_VARIABLE DEMO_DEB_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(DEMO_DEB_FILE_NAME ${DEMO_PACKAGE_NAME}_${DEMO_VERSION}_${DEMO_DEB_ARCHITECTURE}.deb)
endif()

if(WIN32)
  # One folder: the programs, the readme and the licence.
  install(TARGETS demo RUNTIME DESTINATION .)
  if(TARGET render-frame)
    install(TARGETS render-frame RUNTIME DESTINATION .)
  endif()
  # Windows' own editors want CRLF line ends, in the readme and the licence alike.
  configure_file(${PROJECT_SOURCE_DIR}/packaging/README-windows.txt.in
    ${CMAKE_CURRENT_BINARY_DIR}/packaging/README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_CURRENT_BINARY_DIR}/packaging/LICENSE.txt
    @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/README.txt
    ${CMAKE_CURRENT_BINARY_DIR}/packaging/LICENSE.txt DESTINATION .)
else()
  # Debian's documentation folder is named after the package.
  set(CMAKE_INSTALL_DOCDIR share/doc/${DEMO_PACKAGE_NAME}
    CACHE PATH "Documentation (DATAROOTDIR/doc/${DEMO_PACKAGE_NAME})")
  include(GNUInstallDirs)
  # Folders the installation makes get these whatever the umask.
  set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

  # Installs the executable of `target` into `destination` under the name `name`, stripped when
  # the installation strips (`cmake --install --strip`, CPack) as Debian strips programs: the
  # symbols, and the compiler's notes and comments.
  function(demo_install_program target destination name)
    install(PROGRAMS $<TARGET_FILE:${target}> DESTINATION ${destination} RENAME ${name})
    if(CMAKE_STRIP)
      set(installed "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/${name}")
      install(CODE "if(CMAKE_INSTALL_DO_STRIP)
          execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
            --remove-section=.note \"${installed}\" COMMAND_ERROR_IS_FATAL ANY)
        endif()")
    endif()
  endfunction()

  # Compresses `source` into the build's packaging folder as `name`.gz, as Debian wants it: gzip
  # at its best, with no name or time stamp inside; `output` is set to the compressed file.
  set(packaging_dir ${CMAKE_CURRENT_BINARY_DIR}/packaging)
  function(demo_gzip output source name)
    set(compressed ${packaging_dir}/${name}.gz)
    add_custom_command(OUTPUT ${compressed}
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${packaging_dir}/${name}
      COMMAND gzip -9nf ${packaging_dir}/${name}
      DEPENDS ${source}
      VERBATIM)
    set(${output} ${compressed} PARENT_SCOPE)
  endfunction()

  demo_install_program(demo ${CMAKE_INSTALL_BINDIR} ${DEMO_PACKAGE_NAME})
  set(manual_pages ${DEMO_PACKAGE_NAME}.1)
  if(TARGET render-frame)
    demo_install_program(render-frame ${CMAKE_INSTALL_BINDIR} ${DEMO_PACKAGE_NAME}-render-frame)
    list(APPEND manual_pages ${DEMO_PACKAGE_NAME}-render-frame.1)
  endif()

  set(packaging_files "")
  foreach(page IN LISTS manual_pages)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/${page} ${packaging_dir}/pages/${page} @ONLY)
    demo_gzip(compressed ${packaging_dir}/pages/${page} ${page})
    install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    list(APPEND packaging_files ${compressed})
  endforeach()

  demo_gzip(changelog ${PROJECT_SOURCE_DIR}/packaging/changelog changelog)
  list(APPEND packaging_files ${changelog})
  install(FILES ${changelog} ${PROJECT_SOURCE_DIR}/packaging/copyright
    DESTINATION ${CMAKE_INSTALL_DOCDIR})

  install(FILES ${PROJECT_SOURCE_DIR}/packaging/${DEMO_PACKAGE_NAME}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

  # The icon: the torus as render-frame draws it at the start of the animation, at the sizes a
  # desktop's menus and launchers ask for.
  set(DEMO_ICON_SIZES 16 24 32 48 64 128)
  # ImageMagick 7's command is `magick`; 6 has only `convert`, which takes the same arguments.
  find_program(DEMO_IMAGEMAGICK NAMES magick convert)
  if(TARGET render-frame AND DEMO_IMAGEMAGICK)
    set(icon_dir ${packaging_dir}/icons)
    set(icons "")
    foreach(size IN LISTS DEMO_ICON_SIZES)
      set(icon ${icon_dir}/${size}x${size}/apps/${DEMO_PACKAGE_NAME}.png)
      list(APPEND icons ${icon})
      install(FILES ${icon}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    add_custom_command(OUTPUT ${icons}
      COMMAND ${CMAKE_COMMAND} -DRENDER_FRAME=$<TARGET_FILE:render-frame>
        -DIMAGEMAGICK=${DEMO_IMAGEMAGICK} -DCLOCK=5015000 "-DSIZES=${DEMO_ICON_SIZES}"
        -DNAME=${DEMO_PACKAGE_NAME} -DOUTPUT_DIR=${icon_dir}
        -P ${PROJECT_SOURCE_DIR}/packaging/make-icons.cmake
      DEPENDS render-frame ${PROJECT_SOURCE_DIR}/packaging/make-icons.cmake
      COMMENT "Drawing the icons"
      VERBATIM)
    list(APPEND packaging_files ${icons})
    # The same icon on the window itself, where a screen shows one (platform/main.cpp). It is
    # drawn apart, into a folder of its own: the demo and the packaging files are built side by
    # side, and a command whose outputs both depended on would run in both at once.
    set(window_icon ${packaging_dir}/window_icon.cpp)
    set(window_icon_dir ${packaging_dir}/window-icon)
    add_custom_command(OUTPUT ${window_icon}
      COMMAND ${CMAKE_COMMAND} -DRENDER_FRAME=$<TARGET_FILE:render-frame>
        -DIMAGEMAGICK=${DEMO_IMAGEMAGICK} -DCLOCK=5015000 -DSIZES=48
        -DNAME=${DEMO_PACKAGE_NAME} -DOUTPUT_DIR=${window_icon_dir}
        -P ${PROJECT_SOURCE_DIR}/packaging/make-icons.cmake
      COMMAND ${CMAKE_COMMAND} -DICON=${window_icon_dir}/48x48/apps/${DEMO_PACKAGE_NAME}.png
        -DIMAGEMAGICK=${DEMO_IMAGEMAGICK} -DOUTPUT=${window_icon}
        -P ${PROJECT_SOURCE_DIR}/packaging/embed-icon.cmake
      DEPENDS render-frame ${PROJECT_SOURCE_DIR}/packaging/make-icons.cmake
        ${PROJECT_SOURCE_DIR}/packaging/embed-icon.cmake
      COMMENT "Putting the icon into the demo"
      VERBATIM)
    target_sources(demo PRIVATE ${window_icon})
    target_compile_definitions(demo PRIVATE DEMO_WINDOW_ICON)
  elseif(TARGET render-frame)
    message(STATUS "Icons: no ImageMagick (magick or convert), so none are installed: install imagemagick")
  endif()
  add_custom_target(demo_packaging_files ALL DEPENDS ${packaging_files})
endif()

# The packages.
set(CPACK_PACKAGE_NAME ${DEMO_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${DEMO_VERSION})
set(CPACK_PACKAGE_VENDOR "The DirectX Demo developers")
set(CPACK_PACKAGE_CONTACT ${DEMO_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "torus of triangles spinning in front of a gradient backdrop")
set(CPACK_PACKAGE_DESCRIPTION
  "A small real-time 3D demo: a torus of yellow and magenta triangles spins and
drifts in front of a gradient backdrop, drawn into a 320x200 back buffer and
stretched into its window. Alt+Enter switches to a borderless window covering
the whole screen, and Escape quits.

The program is written for Win32 and Direct3D 8. On Linux it runs on its own
small stand-in for both, with a software rasterizer, and shows itself on the
first screen that can run where it starts: a window on an X11 or Wayland
desktop through SDL2, failing that the terminal (two pixels per character
cell, over SSH or on a text console), and failing that the console, where it
reports on standard error that it has no display. The package also holds
directx-demo-render-frame, which draws one frame of the demo into a PNG file.")
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ${DEMO_ZIP_NAME})
else()
  set(CPACK_GENERATOR DEB)
  if(DEMO_DEB_FILE_NAME)
    set(CPACK_DEBIAN_FILE_NAME ${DEMO_DEB_FILE_NAME})
  else()
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # no dpkg here to name the architecture
  endif()
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The libraries the programs load, found by dpkg-shlibdeps.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # SDL draws a Wayland window's title bar through libdecor, whose drawing is a plugin: without
  # one, on a compositor that leaves decorations to its clients (GNOME's, weston), the window has
  # no title bar and libdecor says so on standard error.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libdecor-0-plugin-1-cairo | libdecor-0-plugin-1")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()
# A source package, should one be asked for: the sources as git has them, without the builds.
set(CPACK_SOURCE_IGNORE_FILES "/[.]git(/|$)" "/build[^/]*/" "/dist/" "/out/")
include(CPack)
