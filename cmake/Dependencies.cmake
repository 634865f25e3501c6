# Every library comes from Debian's packages (scripts/install-deps).
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Network WebSockets Concurrent Gui Widgets Svg Test)
find_package(QCoro6 0.8 REQUIRED COMPONENTS Core Network WebSockets)
# The OS credential store (links QtDBus on Linux, never QtGui).
find_package(Qt6Keychain REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(ICU 72 REQUIRED COMPONENTS uc i18n)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(ARGON2 REQUIRED IMPORTED_TARGET libargon2)

if(PENLET_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
