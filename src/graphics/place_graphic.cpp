#include "graphics/place_graphic.h"

namespace lqrx {

int DownloadAndPlaceGraphic(const Export& ex, int argument_code, int mem_mode, char format,
                            std::string_view name, const unsigned char* image, uint32_t image_length, int x,
                            int y) {
    JobState& job = Job();
    if (!job.HasJob()) return ex.RefuseNoJob(argument_code);

    // The placement is checked first, so that nothing reaches the job buffer
    // for a field that could not be placed. It stays whole in its own
    // storage while the head is composed.
    LocalLine placement;
    PutGraphicPlacement(placement, x, y, name);
    if (!placement.ok() || placement.size() > job.FieldBuffer.room())
        return ex.Refuse(argument_code, "%s", "the graphic's placement does not fit the field buffer");

    Line head;
    const char memory = MemoryLetter(mem_mode);
    PutGraphicDelete(head, memory, name);
    PutGraphicDownloadHead(head, memory, format, name);
    if (!head.ok()) return ex.Refuse(argument_code, "%s", "the graphic's name does not fit its download records");
    if (image_length > UINT32_MAX - head.size()) return ReportNoBufferMemory();
    if (int rc = On_WriteToBuffer(job.JobBuffer, head.size() + image_length)) return rc;
    AppendToJob(head.data(), head.size());
    AppendToJob(image, image_length);
    (void)AppendToFields(placement.data(), placement.size());
    return LQRX_OK;
}

}  // namespace lqrx
