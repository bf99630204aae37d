set(NORVANE_UI_SOURCES
    pos/models/global_data.h
    screens/login_screen.h
    widgets/nv_value_list.h
)
