#include "record/source_texts.h"

int &SourceTexts::depth() {
    thread_local int open = 0;
    return open;
}
