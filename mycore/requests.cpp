#include "mycore/requests.h"

ParamMap OpenRequest::params() const {
    return {{"file_type", file_type}, {"encoding", encoding},   {"segment", segment}, {"header", header},
            {"on_bad_lines", on_bad_lines}, {"engine", engine}, {"convert", convert}};
}

ParamMap SplitRequest::params() const {
    return {{"encoding", encoding},
            {"header", header},
            {"segment", segment},
            {"on_bad_lines", on_bad_lines},
            {"chunksize", chunksize}};
}

ParamMap SaveRequest::params() const {
    return {{"file_type", file_type}, {"encoding", encoding}, {"header", header},
            {"index", index},         {"segment", segment},   {"lineterminator", lineterminator}};
}

ParamMap CutRequest::params() const {
    return {{"to_ext", to_ext}, {"header", header}, {"ext", ext}, {"encoding", encoding},
            {"index", index},   {"cut", cut},       {"cut_key", cut_key}};
}

ParamMap PagingRequest::params() const {
    ParamMap m;
    if (begin_row) m.set("begin_row", *begin_row);
    if (show_rows) m.set("show_rows", *show_rows);
    if (show_columns) m.set("show_columns", *show_columns);
    m.set("go", go);
    return m;
}

ParamMap CommandRequest::params() const {
    ParamMap m{{"c_str", c_str}, {"key_replace", key_replace}, {"run_type", run_type}};
    if (to_filename_extend) m.set("to_filename_extend", *to_filename_extend);
    return m;
}

ParamMap RowsRequest::params() const { return {{"rows", rows}}; }
ParamMap ColumnsRequest::params() const { return {{"columns", columns}}; }
ParamMap ColumnsOfRequest::params() const { return {{"v", v}}; }
ParamMap SortRequest::params() const { return {{"v", v}, {"ascending", ascending}}; }
ParamMap PlotRequest::params() const { return {{"columns", columns}, {"show", show}}; }
