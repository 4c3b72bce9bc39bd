# The install rules, which `make install`, `cmake --install`, the Debian package and the RPM
# share. Component `program` is what every install holds. Component `upstream` is what a
# plain install and the RPM add, and the Debian package replaces with its own forms (the
# licence as `copyright`, the manual page gzipped).

include(GNUInstallDirs)

# The folders are made first, 755 under any umask. CPack's packages set their own modes.
install(CODE "set(MARAVOX_INSTALL_FOLDERS ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_DATADIR}/maravox
  ${CMAKE_INSTALL_DOCDIR}/examples ${CMAKE_INSTALL_MANDIR}/man1)")
install(SCRIPT cmake/scripts/install-folders.cmake)

install(TARGETS maravox RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
# A stripped install, such as the Debian package's, also drops the compiler's notes, as
# Debian's own strip step does.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/maravox\")
  endif()" COMPONENT program)
if(MARAVOX_DOS)
  install(FILES ${CMAKE_BINARY_DIR}/MARAVOX.COM DESTINATION ${CMAKE_INSTALL_DATADIR}/maravox
          COMPONENT program)
endif()
# A README for who installed it, whose paths are the install's own: the project's is for the
# repository, with links the install does not hold.
install(FILES packaging/linux/README.installed.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
        RENAME README.md COMPONENT program)
# The sample library, for a first run: `cd share/doc/maravox/examples && maravox`.
install(FILES examples/patchlib.dat DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        COMPONENT program)

install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT upstream)
install(FILES doc/maravox.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT upstream)
