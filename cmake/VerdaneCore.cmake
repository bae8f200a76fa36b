# The application as libraries along its folders, lowest first. Each library
# names the libraries below it that it uses; scripts/check_include_direction
# holds the same order for includes. Sources are collected by folder so that a
# new file needs no list edit; a folder claimed by a later library (EXCLUDE)
# is left to that one.
find_package(ICU REQUIRED COMPONENTS i18n uc)
# The test build links the libraries as shared objects: a change inside one
# relinks that library alone, not every test executable.
if(CMAKE_BUILD_TYPE STREQUAL "Testing")
  set(VERDANE_LIBRARY_TYPE SHARED)
  set(CMAKE_LINK_DEPENDS_NO_SHARED ON)
else()
  set(VERDANE_LIBRARY_TYPE STATIC)
endif()

# verdane_library(<target> DIRS <folders> [EXCLUDE <folders>] [RESOURCES <qrc>] LINKS <targets> [PCH <level>])
function(verdane_library target)
  cmake_parse_arguments(ARG "" "PCH" "DIRS;EXCLUDE;RESOURCES;LINKS" ${ARGN})
  set(sources)
  foreach(dir ${ARG_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/${dir}/*.h)
    list(APPEND sources ${found})
  endforeach()
  foreach(dir ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/${dir}/")
  endforeach()
  foreach(qrc ${ARG_RESOURCES})
    list(APPEND sources ${PROJECT_SOURCE_DIR}/${qrc})
  endforeach()
  add_library(${target} ${VERDANE_LIBRARY_TYPE} ${sources})
  set_target_properties(${target} PROPERTIES AUTOMOC ON AUTORCC ON UNITY_BUILD ${VERDANE_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE 12)
  # Re-run moc when the globbed file list changes (new headers are otherwise missed).
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/sources/${target}.txt CONTENT "${sources}")
  set_property(TARGET ${target} PROPERTY AUTOGEN_TARGET_DEPENDS ${CMAKE_BINARY_DIR}/sources/${target}.txt)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_compile_definitions(${target} PUBLIC QT_NO_KEYWORDS)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  target_link_libraries(${target} PUBLIC ${ARG_LINKS})
  if(NOT ARG_PCH)
    set(ARG_PCH widgets)
  endif()
  verdane_precompiled_headers(${target} ${ARG_PCH})
  set_property(GLOBAL APPEND PROPERTY VERDANE_LIBRARIES ${target})
endfunction()

# verdane_feature(<name> LINKS <targets>): the library of features/<name>.
function(verdane_feature name)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  verdane_library(verdane_feature_${name} DIRS features/${name} LINKS verdane_ui ${ARG_LINKS})
endfunction()

verdane_library(verdane_base DIRS core/error core/di core/json core/patterns PCH core
  LINKS Qt6::Core QCoro6::Core nlohmann_json::nlohmann_json)
verdane_library(verdane_platform DIRS core/platform core/storage core/utils PCH core
  LINKS verdane_base Qt6::Concurrent PkgConfig::SODIUM PkgConfig::MD4C Threads::Threads ${CMAKE_DL_LIBS})
verdane_library(verdane_database DIRS core/database PCH core
  LINKS verdane_platform SQLite::SQLite3)
verdane_library(verdane_localization DIRS core/localization generated RESOURCES assets/l10n/l10n.qrc
  LINKS verdane_platform Qt6::Widgets ICU::i18n ICU::uc)
verdane_library(verdane_network DIRS core/diagnostics core/network core/file core/messages EXCLUDE core/file/dialogs
  LINKS verdane_database verdane_localization Qt6::Gui Qt6::Network ZLIB::ZLIB)
verdane_library(verdane_ui DIRS core/theme core/icons core/layout core/navigation core/widgets core/file/dialogs
  RESOURCES assets/verdane_assets.qrc
  LINKS verdane_network Qt6::Widgets PkgConfig::XCB PkgConfig::QRENCODE)
if(EXISTS ${PROJECT_SOURCE_DIR}/core/auth)
  verdane_library(verdane_auth DIRS core/auth LINKS verdane_ui)
endif()

# Every feature folder declares its library in its own CMakeLists.txt.
file(GLOB feature_lists CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/features/*/CMakeLists.txt)
foreach(list ${feature_lists})
  get_filename_component(dir ${list} DIRECTORY)
  get_filename_component(name ${dir} NAME)
  add_subdirectory(${dir} ${CMAKE_BINARY_DIR}/features/${name})
endforeach()

# verdane_core: the application but the process entry (the root view and its
# route table over every feature).
get_property(feature_libraries GLOBAL PROPERTY VERDANE_LIBRARIES)
list(FILTER feature_libraries INCLUDE REGEX "^verdane_feature_")
verdane_library(verdane_core DIRS app plugins LINKS verdane_ui ${feature_libraries})
