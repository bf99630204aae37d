set(NORVANE_ERP_CORE_SOURCES
    services/erp/erp_records.h
    services/finance/debt_receipt.h
    services/gone.h
    services/norvane_service.h
)
