// The VDP's line renderer in interlace mode 2: every display line is drawn twice, once per field, from
// cells of 8 x 16 pixels, so that a frame fills twice as many line records.
#include <cstring>

#include "common/byte_order.h"
#include "genesis/vdp.h"
#include "genesis/vdp_render_internal.h"

void VdpRenderInterlaceLine(uint8_t field) {
    if (!(VdpRegisters[1] & 0x40)) return;
    VdpLineTarget t;
    if (!VdpCursorTarget(t)) return;
    const VdpRenderParamsRecord& p = VdpRenderParams;
    const unsigned line = static_cast<unsigned>(p.RenderLine);
    const unsigned n = 2 * line + (field & 1u); // the line of the 448- or 480-line picture
    const uint32_t heightMask = 2 * p.PlaneHeightMask + 1;
    uint16_t hA, hB;
    VdpHScrollWords(line, hA, hB);

    // Vertical scroll is whole-screen in this mode, whatever register 11 asks.
    VdpDrawPlaneRow(t.pixels, t.width, static_cast<uint16_t>(ReadBe16(&Vsram[2]) + n), hB, p.PlaneBBase,
                    heightMask, kInterlaceCells);
    // The window is not drawn in this mode; on the lines of its vertical range plane A is left out too.
    if (p.WindowTop <= p.RenderLine && p.RenderLine < p.WindowBottom) {
        std::memset(t.aLayer, 0, static_cast<size_t>(t.width));
    } else {
        VdpDrawPlaneRow(t.aLayer, t.width, static_cast<uint16_t>(ReadBe16(&Vsram[0]) + n), hA, p.PlaneABase,
                        heightMask, kInterlaceCells);
    }
    VdpFinishLine(t, n + 256, 0x3FF, kInterlaceCells);
}
