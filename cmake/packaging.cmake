# What `make install` puts in place.

include(cmake/install.cmake)
