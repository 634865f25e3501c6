# Install step: writes penlet-server's systemd unit with the binary's path under the prefix being
# installed to (a package installs to /usr, `cmake --install --prefix DIR` to DIR).
# Expects PENLET_UNIT_TEMPLATE and PENLET_BINDIR (relative to the prefix).
file(READ "${PENLET_UNIT_TEMPLATE}" unit)
string(REPLACE "@BINDIR@" "${CMAKE_INSTALL_PREFIX}/${PENLET_BINDIR}" unit "${unit}")
set(unit_dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/lib/systemd/system")
message(STATUS "Installing: ${unit_dir}/penlet-server.service")
file(WRITE "${unit_dir}/penlet-server.service" "${unit}")
