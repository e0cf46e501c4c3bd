# What a build costs in compiler time, for machines with two cores and an
# empty compiler cache. scripts/test turns these on; a build configured by hand
# keeps its debug information and compiles every file on its own, so that a
# missing include still shows there.
#
#   KR_DEBUG_INFO           ""    the build type's (-g for RelWithDebInfo)
#                           none  -g0: about a quarter less compiler time
#                           lines -g1: stack traces keep functions and lines
#   KR_UNITY_BUILD          each target compiles its files eight to a unit:
#                           the headers are read and their templates
#                           instantiated once per eight files (42% less
#                           compiler time for the interface's tests). Two files
#                           of a target that give one name to different things
#                           in unnamed namespaces cannot share a unit; such
#                           names are made distinct.
#   lld                     links when the compiler can use it (KR_FAST_LINKER)

set(KR_DEBUG_INFO "" CACHE STRING "Debug information: empty for the build type's, none, lines or full")
set_property(CACHE KR_DEBUG_INFO PROPERTY STRINGS "" none lines full)
option(KR_UNITY_BUILD "Compile each target's files eight to a unit" OFF)
option(KR_FAST_LINKER "Link with lld when the compiler can" ON)

# A later -g option overrides an earlier one, and the compile options follow
# the build type's flags on the command line.
if(KR_DEBUG_INFO STREQUAL "none")
    add_compile_options(-g0)
elseif(KR_DEBUG_INFO STREQUAL "lines")
    add_compile_options(-g1)
elseif(KR_DEBUG_INFO STREQUAL "full")
    add_compile_options(-g)
elseif(NOT KR_DEBUG_INFO STREQUAL "")
    message(FATAL_ERROR "KR_DEBUG_INFO is \"${KR_DEBUG_INFO}\"; expected none, lines, full or empty")
endif()

# Set here, before the modules, so that every target takes them up.
if(KR_UNITY_BUILD)
    set(CMAKE_UNITY_BUILD ON)
    set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
    # GCC warns of a class with a member of an unnamed namespace's type when the
    # class is defined in an included file, since a header would give it to
    # several translation units. In a unit of eight files every file is
    # included, once; built file by file, the warning stays on.
    add_compile_options($<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CXX_COMPILER_ID:GNU>>:-Wno-subobject-linkage>)
endif()

if(KR_FAST_LINKER)
    include(CheckLinkerFlag)
    check_linker_flag(CXX -fuse-ld=lld KR_HAVE_LLD)
    if(KR_HAVE_LLD)
        add_link_options(-fuse-ld=lld)
    endif()
endif()
