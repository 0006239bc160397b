# The FTP service (platform/ftp.cpp) stands on libcurl.
find_package(CURL REQUIRED)
target_link_libraries(vantor_platform PUBLIC CURL::libcurl)
# The SHA-256 of downloads (platform/sha256.cpp): libcrypto, the library
# under libcurl's TLS. A program linking the static library links it too,
# which the installed package finds again (find_dependency).
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(vantor_platform PRIVATE OpenSSL::Crypto)
# Passwords kept as hashes (platform/password_hash.cpp): crypt(3) with
# yescrypt, from libxcrypt (the installed package's configuration finds it
# again the same way).
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBXCRYPT REQUIRED IMPORTED_TARGET libxcrypt)
target_link_libraries(vantor_platform PRIVATE PkgConfig::LIBXCRYPT)
