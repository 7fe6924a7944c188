# Helpers for the folder-per-library layout.
#
# A lower folder may call a service that an upper folder defines (declared in
# a small header below, defined above), so executables link every library as
# one rescanned group instead of declaring cyclic library dependencies.

set_property(GLOBAL PROPERTY VELMOR_LIBRARIES "")

function(velmor_folder_library name)
  set(sources "")
  foreach(dir ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    set_property(GLOBAL APPEND PROPERTY VELMOR_LIBRARIES ${name})
  endif()
endfunction()

function(velmor_link_all target)
  get_property(libs GLOBAL PROPERTY VELMOR_LIBRARIES)
  list(JOIN libs "," joined)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${joined}>"
                        Threads::Threads PNG::PNG ZLIB::ZLIB rt ${CMAKE_DL_LIBS} ${WIMLIB_LIBRARY}
                        Freetype::Freetype Fontconfig::Fontconfig ALSA::ALSA)
  if(VELMOR_QT)
    target_link_libraries(${target} PRIVATE Qt6::Widgets Qt6::PrintSupport)
  endif()
endfunction()

function(velmor_folder_tests folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(sources)
    set(name velmor_tests_${folder})
    add_executable(${name} ${sources})
    velmor_link_all(${name})
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE
      VELMOR_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
      VELMOR_BINARY_DIR="${CMAKE_BINARY_DIR}")
    # A further argument: one variable of the environment of the folder's tests.
    set(environment)
    if(ARGN)
      set(environment PROPERTIES ENVIRONMENT "${ARGN}")
    endif()
    gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR} DISCOVERY_TIMEOUT 60
                         ${environment})
  endif()
endfunction()
