function h = cfsplot (source, section, channels)
  % CFSPLOT  Plot the channels of one data section against time.
  %
  %   h = cfsplot(file)
  %   h = cfsplot(file, section)
  %   h = cfsplot(file, section, channels)
  %   h = cfsplot(d, section, channels)
  %
  %   Draws one axes per channel in the current figure (which is cleared
  %   first), one above the other: the channel's samples in physical units
  %   against its x values, with the x units below and the channel's name
  %   and y units beside each axes, and the section in the title. section
  %   is a data section number (from 1; default 1), channels the file's
  %   channel numbers (from 0) or names (default all). d is what cfsread
  %   returns; a file is read with cfsread, only the section and channels
  %   shown. h holds the axes, one per channel.
  %
  %   Without a display, with Octave's gnuplot toolkit (its own PNG
  %   terminal, so that no Ghostscript is needed):
  %     graphics_toolkit gnuplot
  %     figure('visible', 'off');
  %     cfsplot('recording.cfs', 2);
  %     print -dpngcairo sweep2.png
  %
  %   Example:
  %     h = cfsplot('recording.cfs', 1, {'Voltage', 'Current'});
  %
  %   See also CFSREAD.
  if (nargin < 1)
    error ('tolvexan:badArgument', 'usage: h = cfsplot (fileOrStruct, section, channels)');
  end
  if (nargin < 2 || isempty (section))
    section = 1;
  end
  if (nargin < 3)
    channels = ':';
  end
  if (~ (isnumeric (section) && isscalar (section)))
    error ('tolvexan:badOption', 'cfsplot: section must be one data section number (from 1)');
  end
  if (ischar (source))
    d = cfsread (source, 'sections', section, 'channels', channels);
    sec = d.sections(1);
    chans = d.channels;
  elseif (isstruct (source) && isscalar (source) && isfield (source, 'file') ...
          && all (isfield (source, {'sections', 'channels'})) ...
          && all (isfield (source.sections, {'number', 'data', 'time'})) ...
          && all (isfield (source.channels, {'number', 'name', 'yUnits', 'xUnits'})))
    d = source;
    at = find ([d.sections.number] == section, 1);
    if (isempty (at))
      cfs_fail ('noSection', 'plot', d.file, sprintf ('it holds no data section %g', section));
    end
    sec = d.sections(at);
    if (~ isnumeric (channels))
      pick = cfs_pick (channels, {d.channels.name}, numel (d.channels), 'channel', d.file);
    else
      % Numbers are the file's channel numbers, which d's entries carry.
      numbers = [d.channels.number];
      pick = zeros (1, numel (channels));
      for k = 1:numel (channels)
        found = find (numbers == channels(k), 1);
        if (isempty (found))
          cfs_fail ('noChannel', 'plot', d.file, sprintf ('it holds no channel %g', channels(k)));
        end
        pick(k) = found;
      end
    end
    chans = d.channels(pick);
    sec.data = sec.data(pick);
    sec.time = sec.time(pick);
  else
    error ('tolvexan:badArgument', 'cfsplot: give a file name or what cfsread returns');
  end

  fig = gcf ();
  clf (fig);
  n = numel (chans);
  h = zeros (1, n);
  % Margins of the figure's own for the labels, so that they stay inside
  % it whatever size the toolkit believes the screen to be.
  gap = min (0.12, 0.36 / max (n, 1));
  height = (0.78 - (n - 1) * gap) / max (n, 1);
  for k = 1:n
    h(k) = axes ('parent', fig, 'position', [0.2, 0.12 + (n - k) * (height + gap), 0.75, height]);
    plot (h(k), sec.time{k}, sec.data{k});
    ylabel (h(k), sprintf ('%s (%s)', chans(k).name, chans(k).yUnits), 'interpreter', 'none');
    xlabel (h(k), chans(k).xUnits, 'interpreter', 'none');
  end
  if (n > 0)
    [~, name, ext] = fileparts (d.file);
    title (h(1), sprintf ('%s%s, data section %d', name, ext, sec.number), 'interpreter', 'none');
  end
end
