#pragma once

#include <QString>
#include <vector>

// One template row of the last load, in server order.
struct TL_ID {
    QString l_id;
    QString vc_name_mb;
    QString l_type;
};

using TL_IDList = std::vector<TL_ID>;
