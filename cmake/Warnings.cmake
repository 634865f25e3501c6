# Warnings on everywhere; errors in debug builds; hardening in release builds.
add_library(penlet_build_flags INTERFACE)
target_compile_options(penlet_build_flags INTERFACE
  -Wall -Wextra -Wpedantic -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual
  $<$<CONFIG:Debug>:-Werror>
  $<$<CONFIG:Release>:-fstack-protector-strong>)
target_compile_definitions(penlet_build_flags INTERFACE
  QT_NO_CAST_FROM_ASCII QT_USE_QSTRINGBUILDER QT_NO_SIGNALS_SLOTS_KEYWORDS
  $<$<CONFIG:Release>:_FORTIFY_SOURCE=2>)
target_link_options(penlet_build_flags INTERFACE
  $<$<CONFIG:Release>:-Wl,-z,relro,-z,now>)
