#include "execute/memory_boundary.h"

#include "archive/extraction_driver.h"
#include "platform/message_box.h"
#include "platform/win_constants.h"

namespace execute {

void TellOutOfMemory() {
  // Memory held by the steps was given back on the way here. Should even
  // this box find none, the program ends at once, as killed.
  platform::ShowAppMessageBox(archive::kOutOfMemoryMessage,
                              platform::kMbOk | platform::kMbIconStop | platform::kMbTaskModal);
}

}  // namespace execute
