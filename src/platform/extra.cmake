# The FTP service (platform/ftp.cpp) stands on libcurl.
find_package(CURL REQUIRED)
target_link_libraries(platform PUBLIC CURL::libcurl)
# The SHA-256 of downloads (platform/sha256.cpp): libcrypto, the library
# under libcurl's TLS.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBCRYPTO REQUIRED IMPORTED_TARGET libcrypto)
target_link_libraries(platform PRIVATE PkgConfig::LIBCRYPTO)
# Passwords kept as hashes (platform/password_hash.cpp): crypt(3) with
# yescrypt, from libxcrypt.
pkg_check_modules(LIBXCRYPT REQUIRED IMPORTED_TARGET libxcrypt)
target_link_libraries(platform PRIVATE PkgConfig::LIBXCRYPT)
