-- The interpreter benchmark's work in LuaJIT, one program chosen by WORK:
-- empty, count, assign4, append10k, append20k, append40k, appendend10k,
-- appendend20k, appendend40k or table (as the ORVENA and Python programs
-- beside it; the texts are built at their end either way).
local work = {}
function work.empty() end
function work.count()
    local x = 0
    for _ = 1, 1000000 do x = x + 1 end
    return x
end
function work.assign4()
    local a, b, c, d = 0, 0, 0, 0
    for _ = 1, 250000 do
        a = a + 1
        b = a + 2
        c = b * 2
        d = c - a
    end
    return d
end
local function append(n)
    local t = ""
    for _ = 1, n do t = t .. "a" end
    return #t
end
function work.append10k() return append(10000) end
function work.append20k() return append(20000) end
function work.append40k() return append(40000) end
work.appendend10k = work.append10k
work.appendend20k = work.append20k
work.appendend40k = work.append40k
function work.table()
    local t = {}
    for r = 1, 10000 do t[r] = {0} end
    local i = 0
    for _ = 1, 10000 do
        i = i + 1
        t[i][1] = i
    end
    return #t
end
function love.load()
    local run = work[os.getenv("WORK") or "empty"]
    RESULT = run and run()
    love.event.quit()
end
