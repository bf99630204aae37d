# The sources of norvane_startup (app/CMakeLists.txt): the executable's own side, the window
# that shows the start-up splash and loads the program module. It may include every library
# (the few of their files it needs are compiled into it again there).
#
# One path per line, relative to src/, in sorted order (a unit's .cpp just before its .h).
set(NORVANE_STARTUP_SOURCES
    startup/program_plugin.h
    startup/startup_window.cpp
    startup/startup_window.h
)
