# Every library comes from Debian's packages (scripts/install-deps).
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Network WebSockets Concurrent Gui Widgets Svg Test DBus)
find_package(QCoro6 0.8 REQUIRED COMPONENTS Core Network WebSockets)
# The OS credential store (links QtDBus on Linux, never QtGui).
find_package(Qt6Keychain REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(ICU 72 REQUIRED COMPONENTS uc i18n)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(ARGON2 REQUIRED IMPORTED_TARGET libargon2)
# Import and export: ZIP archives (read with libzip; members deflated with zlib, in parallel).
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
find_package(ZLIB REQUIRED)
# Evernote ENEX (XML) and HTML pages.
pkg_check_modules(PUGIXML REQUIRED IMPORTED_TARGET pugixml)
pkg_check_modules(GUMBO REQUIRED IMPORTED_TARGET gumbo)

# penlet-server's PostgreSQL store, and the test harness that prepares its databases.
if(PENLET_BUILD_SERVER)
  pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET libpq)
endif()

if(PENLET_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
