-- The idle anchor: an empty window at 60 frames a second, cleared and
-- presented every frame, until the benchmark ends the process. The idle
-- benchmark reads its CPU from /proc as it reads ORVENA's.
local period = 1 / 60

function love.run()
    love.timer.step()
    local next = love.timer.getTime()
    return function()
        love.event.pump()
        for name in love.event.poll() do
            if name == "quit" then return 0 end
        end
        love.graphics.origin()
        love.graphics.clear(0, 0, 0, 1)
        love.graphics.present()
        next = next + period
        local left = next - love.timer.getTime()
        if left > 0 then love.timer.sleep(left) else next = love.timer.getTime() end
    end
end
