/*
 * Reads one small CSV into a frame and prints what indexing, filtering, grouping, sorting and
 * concatenation give; the body asserts nothing, so wrong output shows only to a reader.
 */
#include "duckframe/duck_fixture.h"

TEST_F(DuckTest, Smoke) {
    // Row 2 holds a doubled quote, row 3 a line break inside quotes, and val is empty once and NA
    // once.
    file("a.csv", "id,名字,date,flag,val\n1,张三,2023-01-05,True,1.5\n2,\"李\"\"四\",2023-02-06,False,\n3,\"多\n行\",2023-03-07,true,NA\n");
    run("df = vaex.from_csv(folder + '/a.csv')");
    std::cout << str("df") << "\n" << str("df.dtypes") << "\n" << str("df.shape") << "\n";
    std::cout << str("df[1]") << "\n" << str("df[1:3]") << "\n" << str("df['val'] + 1") << "\n";
    std::cout << str("df[df['id'] > 1]") << "\n" << str("df.to_pandas_df()") << "\n" << str("df.describe()") << "\n";
    run("df['x'] = df['id'] * 2");
    run("df['y'] = pd.Series([7,8,9])");
    std::cout << str("df") << "\n";
    std::cout << str("df.groupby('flag').agg({'id': 'sum'})") << "\n";
    std::cout << str("df.sort('id', ascending=False)") << "\n";
    std::cout << str("vaex.concat([df, df])") << "\n";
    std::cout << str("df['名字'].apply(lambda x: x + '!')") << "\n";
}
