# zadu_layer(<target> SOURCES <files...> [PUBLIC_LINK <targets...>])
# One static, position-independent library per folder; the folder's parent is the
# include root, so code includes "basis/sBasis.h", "platform/dataset/DataSet.h".
function(zadu_layer target)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LINK" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_LINK})
  target_compile_definitions(${target} PUBLIC ZADU_VERSION="${PROJECT_VERSION}")
endfunction()
