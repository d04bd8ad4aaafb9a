-- The start anchor: one frame cleared and presented, then the process ends.
-- Its whole wall time, from exec to exit, is what the idle benchmark's
-- START_ONLY rows compare ORVENA's starts with.
function love.run()
    return function()
        love.event.pump()
        love.graphics.origin()
        love.graphics.clear(0, 0, 0, 1)
        love.graphics.present()
        return 0
    end
end
