# Compiler cache for every build of these sources (the main build, the clang
# fuzz build, benchmarks), shared across clones in any folder: paths under the
# source root are hashed relative to it and the working directory is left out
# of the hash. Debug information names the root as "." so that an object built
# in one clone is right in every other.
#
# kelvo_use_ccache(<source root>) sets the launchers of the calling project.
macro(kelvo_use_ccache root)
  find_program(CCACHE_PROGRAM ccache)
  if(CCACHE_PROGRAM)
    if(DEFINED ENV{CCACHE_MAXSIZE})
      set(_kelvo_ccache_size $ENV{CCACHE_MAXSIZE})
    else()
      # Holds the sanitized, plain and fuzz configurations together.
      set(_kelvo_ccache_size 20G)
    endif()
    set(_kelvo_launcher env CCACHE_BASEDIR=${root} CCACHE_NOHASHDIR=true
                        CCACHE_MAXSIZE=${_kelvo_ccache_size} ${CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${_kelvo_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${_kelvo_launcher})
  endif()
  add_compile_options(-fdebug-prefix-map=${root}=.)
endmacro()
