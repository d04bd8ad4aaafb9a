-- The anchor of the bunnymark benchmark: N sprites of 26 x 37 pixels, each
-- moved in love.update as ORVENA's bunnies are moved by their step events
-- (x += vx, y += vy, gravity 0.75, bouncing inside 800 x 600), drawn and
-- presented. After a warm-up it prints the mean wall time of a frame and of
-- love.update alone, and quits.
--
--   BUNNIES=N FRAMES=F [DRAW=0] love bench/bunnymark/love-bunnymark
--
-- DRAW=0 leaves the sprites undrawn; the window is still cleared and
-- presented. The default loop is kept, with its millisecond's sleep a frame:
-- the update row is the figure to compare where the sleep matters.
local count = tonumber(os.getenv("BUNNIES")) or 10000
local measured = tonumber(os.getenv("FRAMES")) or 300
local draw = os.getenv("DRAW") ~= "0"
local warmUp = 30
local width, height = 800, 600

local image
local xs, ys, vxs, vys = {}, {}, {}, {}
local frame, started, updateTime = 0, nil, 0

function love.load()
    -- A plain sprite of the bunny's size: the cost is in the moving, not in
    -- what the picture shows.
    local data = love.image.newImageData(26, 37)
    data:mapPixel(function(x, y) return 1, 1, 1, (x + y) % 2 == 0 and 1 or 0.8 end)
    image = love.graphics.newImage(data)
    love.math.setRandomSeed(1)
    for i = 1, count do
        xs[i], ys[i] = love.math.random() * width, love.math.random() * height
        vxs[i], vys[i] = love.math.random() * 8 - 4, love.math.random() * 8 - 4
    end
end

function love.update()
    local t0 = love.timer.getTime()
    for i = 1, count do
        local vx, vy = vxs[i], vys[i]
        local x, y = xs[i] + vx, ys[i] + vy
        vy = vy + 0.75
        if x > width then vx, x = -vx, width elseif x < 0 then vx, x = -vx, 0 end
        if y > height then vy, y = -vy * 0.85, height elseif y < 0 then vy, y = 0, 0 end
        xs[i], ys[i], vxs[i], vys[i] = x, y, vx, vy
    end
    local spent = love.timer.getTime() - t0
    frame = frame + 1
    if frame == warmUp then started, updateTime = love.timer.getTime(), 0 end
    if frame > warmUp then updateTime = updateTime + spent end
    if frame == warmUp + measured then
        local mean = (love.timer.getTime() - started) / measured
        print(string.format("love bunnymark bunnies=%d frames=%d draw=%d avg_frame_ms=%.3f avg_update_ms=%.3f", count,
                            measured, draw and 1 or 0, mean * 1e3, updateTime / measured * 1e3))
        love.event.quit()
    end
end

function love.draw()
    if not draw then return end
    for i = 1, count do love.graphics.draw(image, xs[i], ys[i]) end
end
