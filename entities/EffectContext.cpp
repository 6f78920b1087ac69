#include "entities/EffectContext.h"

#include <cassert>

CEffectContext::SPolyline& CEffectContext::GetPolyline()
{
    // One buffer for the process: a second thread would overwrite a bolt's
    // points while another bolt samples them.
    assert(std::this_thread::get_id() == m_owner && "the bolt polyline is the drawing thread's");
    if (!m_polyline)
        m_polyline = std::make_unique<SPolyline>();
    return *m_polyline;
}
