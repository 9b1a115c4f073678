function [h, varargout] = cfsplot (source, section, channels, varargin)
  % CFSPLOT  Plot the channels of one data section against time.
  %
  %   h = cfsplot(file)
  %   h = cfsplot(file, section)
  %   h = cfsplot(file, section, channels)
  %   h = cfsplot(d, section, channels)
  %
  %   Draws one axes per channel in the current figure (which is cleared
  %   first and made as tall as its channels need, its width kept), one
  %   above the other: the channel's samples in physical units against
  %   its x values, with the channel's name and y units beside each axes
  %   and the section in the title. Channels of the same x units share
  %   one x axis, which spans their data from the first x value to the
  %   last, with its tick labels and units under the bottom axes only;
  %   channels of different x units each have their own. section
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
  %   The PNG has the figure's size in pixels.
  %
  %   Example:
  %     h = cfsplot('recording.cfs', 1, {'Voltage', 'Current'});
  %
  %   See also CFSREAD.
  if (nargin < 1 || nargin > 3 || nargout > 1)
    error ('tolvexan:badArgument', 'usage: h = cfsplot (fileOrStruct, section, channels)');
  end
  if (nargin < 2 || isempty (section))
    section = 1;
  end
  if (nargin < 3)
    channels = ':';
  end
  if (~ (isnumeric (section) && isscalar (section) && isreal (section) && ~ issparse (section)))
    error ('tolvexan:badOption', 'cfsplot: section must be one data section number (from 1), not %s', ...
           cfs_shown (section));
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
    % A changed copy is refused with the field that is not what cfsread
    % gives, rather than failing inside the plot.
    fn = 'cfsplot';
    cfs_kinds_checked (d, 'd', {'file'}, {'text'}, fn);
    cfs_kinds_checked (d.sections, 'd.sections', {'number', 'data', 'time'}, {'number', 'cell', 'cell'}, fn);
    cfs_kinds_checked (d.channels, 'd.channels', {'number', 'name', 'yUnits', 'xUnits'}, ...
                       {'number', 'text', 'text', 'text'}, fn);
    at = find ([d.sections.number] == section, 1);
    if (isempty (at))
      cfs_fail ('noSection', 'plot', d.file, sprintf ('it holds no data section %g', section));
    end
    sec = d.sections(at);
    if (numel (sec.data) ~= numel (d.channels) || numel (sec.time) ~= numel (d.channels))
      error ('tolvexan:badArgument', 'cfsplot: d.sections(%d).data and .time must hold one entry for each of d.channels (%d)', ...
             at, numel (d.channels));
    end
    if (~ isnumeric (channels))
      pick = cfs_pick (channels, {d.channels.name}, numel (d.channels), 'channel', d.file);
    else
      % Numbers are the file's channel numbers, which d's entries carry.
      numbers = [d.channels.number];
      if (~ (isreal (channels) && ~ issparse (channels)))
        cfs_fail ('badOption', 'plot', d.file, 'channels must be channel numbers (from 0) or names');
      end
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
    vector = @(v) (isnumeric (v) || islogical (v)) && isreal (v) && ~ issparse (v) ...
                  && (isvector (v) || isempty (v));
    for k = 1:numel (pick)
      for part = {'data', 'time'}
        v = sec.(part{1}){k};
        if (~ vector (v))
          error ('tolvexan:badArgument', 'cfsplot: d.sections(%d).%s{%d} must be a real vector, not %s', ...
                 at, part{1}, pick(k), cfs_shown (v));
        end
      end
      if (numel (sec.data{k}) ~= numel (sec.time{k}))
        error ('tolvexan:badArgument', 'cfsplot: d.sections(%d).data{%d} and .time{%d} must be of one length', ...
               at, pick(k), pick(k));
      end
    end
  else
    error ('tolvexan:badArgument', 'cfsplot: give a file name or what cfsread returns');
  end

  fig = gcf ();
  clf (fig);
  n = numel (chans);
  h = zeros (1, n);
  labels = cell (1, n);
  for k = 1:n
    labels{k} = sprintf ('%s (%s)', chans(k).name, chans(k).yUnits);
  end
  % Panels share one x axis when their channels' x units agree: the x
  % label and tick labels are under the bottom panel only, and every
  % panel spans the same x values, from the first to the last of the data.
  shared = n > 0 && all (strcmp ({chans.xUnits}, chans(1).xUnits));
  % The figure is sized for its channels, in pixels: each panel at least
  % as tall as its rotated y label (about 6.5 pixels a character at the
  % toolkits' 10 points), with room for the title above, the tick labels
  % and x label below, and between panels for their tick labels.
  longest = max ([0, cellfun(@numel, labels)]);
  panel = max (110, ceil (6.5 * longest) + 16);
  gap = 26;
  if (~ shared)
    gap = 60;
  end
  top = 30;
  bottom = 52;
  left = 80;
  right = 28;
  where = get (fig, 'position');
  width = max (where(3), 400);
  height = top + n * panel + max (n - 1, 0) * gap + bottom;
  low = max (where(2) + where(4) - height, 0);
  set (fig, 'position', [where(1), low, width, height]);
  for k = 1:n
    y = bottom + (n - k) * (panel + gap);
    h(k) = axes ('parent', fig, 'position', [left / width, y / height, ...
                                             (width - left - right) / width, panel / height]);
    plot (h(k), sec.time{k}, sec.data{k});
    ylabel (h(k), labels{k}, 'interpreter', 'none');
    if (~ shared || k == n)
      xlabel (h(k), chans(k).xUnits, 'interpreter', 'none');
    end
  end
  if (shared)
    times = sec.time(~ cellfun ('isempty', sec.time));
    if (~ isempty (times))
      lo = min (cellfun (@(t) double (min (t)), times));
      hi = max (cellfun (@(t) double (max (t)), times));
      if (hi > lo)
        set (h, 'xlim', [lo hi]);
      end
    end
    set (h(1:n - 1), 'xticklabel', {});
  else
    for k = 1:n
      t = sec.time{k};
      if (numel (t) > 1 && max (t) > min (t))
        set (h(k), 'xlim', double ([min(t), max(t)]));
      end
    end
  end
  if (n > 0)
    [~, name] = cfs_split_path (d.file);
    title (h(1), sprintf ('%s, data section %d', name, sec.number), 'interpreter', 'none');
  end
end
