#pragma once

#include <QCoro/QCoroTask>
#include <memory>

class PosSpeechEngine;

// Set-up of the speech engine before the point of sale speaks.
namespace PosTtsService {

// Makes speaking complete only when the speech has ended, then sets the full volume.
QCoro::Task<void> prepare(std::shared_ptr<PosSpeechEngine> engine);

}  // namespace PosTtsService
