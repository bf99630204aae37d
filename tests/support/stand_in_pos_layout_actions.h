#pragma once

class StandInBackOffice;

// The till's ordering layout in the stand-in, over the articles of the POS demo data
// (PosDemoData::articles):
//
//   "POS.XML"      one "Familias" element, as XML held as text in the result, with one
//                  "Codigo_Familia" per family of the articles (codes "1", "2", ... in the
//                  order the families first appear) and a "Produto" per article, whose
//                  Imagem is the https address of /menu/<reference>.png on this server.
//   GET /menu/<reference>.png  the article's picture (a plate in its family's colour);
//                  404 for another name.
//   "POS.Catalog"  one "Empresa" row per article: Referencia, Descricao, Imagem.
//
// Scripts of the stand-in win over these handlers.
void installPosLayoutActions(StandInBackOffice& backOffice);
