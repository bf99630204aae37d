# A tree with one fault of each kind that check_source_layers finds.
set(NORVANE_FOUNDATION_SOURCES
    services/clock.h
    services/row.h
    services/secure_store.h
    services/transport/http_poster.h
)
