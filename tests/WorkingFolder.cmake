# The test programs' working folder: MODE "empty" makes it anew, empty; MODE "check" fails when a test left
# anything in it.
if(MODE STREQUAL "empty")
    file(REMOVE_RECURSE ${FOLDER})
    file(MAKE_DIRECTORY ${FOLDER})
else()
    file(GLOB_RECURSE left LIST_DIRECTORIES true RELATIVE ${FOLDER} ${FOLDER}/*)
    if(left)
        message(FATAL_ERROR "the tests wrote into their working folder ${FOLDER}: ${left}")
    endif()
endif()
