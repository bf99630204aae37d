#pragma once

// The document rules that the close, the partial close, the printable document and the
// document e-mail share: customer and tax-identifier requirements, the canonical internal
// document id and the source type of a table preview.
#include "pos/services/documents/customer_document_policy.h"
#include "pos/services/documents/pos_document_reference.h"
#include "pos/services/documents/pos_table_preview_contract.h"
