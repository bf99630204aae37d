#pragma once

#include <QByteArray>
#include <QString>

class StandInBackOffice;

// A till layout in the nested form the back office often uses, with article images
// served by the stand-in itself.
//
//   "POS.XML"      the "Familias" document as the escaped text of an XML_Familias field
//                  of a document that is itself the text of the result (two levels down).
//                  Families "1" Bebidas (101 Café: img\cafe.png; 102 Água: no image;
//                  103 Sumo & Co: the absolute http address of /img/sumo.png on this
//                  server), "2" Comida (201 Tosta: img/tosta.png; 202 Bolo: a blank
//                  image) and one without a code, Sobremesas (301 Gelado: /img/gelado.png).
//   "POS.Catalog"  "Table" rows with Referencia, Descricao and Imagem: 101 img/outro.png
//                  (the layout's own image wins), 102 img/agua.png, 202 blank.
//
// Images over HTTPS (GET):
//   /img/cafe.png, /img/agua.png, /img/sumo.png, /img/tosta.png, /img/gelado.png
//                           small PNGs, each drawn in its own colour at first use
//   /img/upper.png          one byte, content type "IMAGE/PNG"
//   /img/page.html          an HTML page (text/html)
//   /img/missing.png        404 (and any other name under /img/)
//   /img/to-http.png        302 to the http address of /img/cafe.png
//   /img/to-https.png       302 to the https address of /img/cafe.png
//   /img/exact.png          exactly 10485760 bytes of image/png
//   /img/oversize.png       10485761 bytes of image/png
//   /img/silent.png         answers only after an hour
//
// Scripts of the stand-in win over these handlers.
void installPosLayoutImageActions(StandInBackOffice& backOffice);

namespace PosLayoutImages {

// The bytes served at /img/<name> for the five article images ("cafe.png", ...).
QByteArray png(const QString& name);

}  // namespace PosLayoutImages
