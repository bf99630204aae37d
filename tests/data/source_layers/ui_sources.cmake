set(NORVANE_UI_SOURCES
    pos/models/global_data.h
)
