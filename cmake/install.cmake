# The install rules, which `make install` and `cmake --install` share.

include(GNUInstallDirs)

install(TARGETS maravox RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/MARAVOX.COM DESTINATION ${CMAKE_INSTALL_DATADIR}/maravox)
install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES doc/maravox.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
